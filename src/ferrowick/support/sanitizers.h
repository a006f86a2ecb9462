// Whether the address sanitizer instruments this build, under GCC (which defines
// __SANITIZE_ADDRESS__) or clang (which answers __has_feature(address_sanitizer)).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define FERROWICK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FERROWICK_ADDRESS_SANITIZER 1
#endif
#endif
