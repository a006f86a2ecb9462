# Third-party libraries, all from Debian packages (scripts/install-deps.sh).
find_package(nlohmann_json 3.10 REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(CLI11 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
find_library(GMP_LIBRARY gmp REQUIRED)
find_path(GMP_INCLUDE_DIR gmp.h REQUIRED)

# Libraries used only inside the implementation: never part of the installed interface.
set(FERROWICK_PRIVATE_LIBS spdlog::spdlog fmt::fmt ZLIB::ZLIB ICU::uc ICU::i18n PkgConfig::PCRE2 ${GMP_LIBRARY})
