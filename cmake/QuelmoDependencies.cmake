# Every dependency is a Debian package installed by scripts/setup.sh.
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(pugixml REQUIRED)
find_package(CURL REQUIRED)
find_package(PkgConfig REQUIRED)

# Standalone asio is header-only.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(quelmo_asio INTERFACE)
target_include_directories(quelmo_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(quelmo_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(quelmo_asio INTERFACE Threads::Threads)

# Howard Hinnant's date/tz over the system tzdata.
find_path(DATE_INCLUDE_DIR date/tz.h REQUIRED)
find_library(DATE_TZ_LIBRARY NAMES date-tz REQUIRED)
add_library(quelmo_date INTERFACE)
target_include_directories(quelmo_date SYSTEM INTERFACE ${DATE_INCLUDE_DIR})
target_link_libraries(quelmo_date INTERFACE ${DATE_TZ_LIBRARY})
target_compile_definitions(quelmo_date INTERFACE USE_OS_TZDB=1)

pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
# cpp-httplib is a compiled library: its defines (TLS, compression) must match
# the ones it was built with, so they come from pkg-config with -lcpp-httplib.
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

if(QUELMO_BUILD_TESTS OR QUELMO_BUILD_BENCH)
  find_package(GTest REQUIRED)
endif()
if(QUELMO_BUILD_BENCH AND NOT QUELMO_FUZZ)
  find_package(benchmark REQUIRED)
endif()
