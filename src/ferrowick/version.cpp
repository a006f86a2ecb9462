/*
 * Gives callers the build's version text as one shared string.
 */
#include "ferrowick/version.h"

namespace ferrowick {

const std::string& version() {
  static const std::string text = FERROWICK_VERSION_TEXT;
  return text;
}

}  // namespace ferrowick
