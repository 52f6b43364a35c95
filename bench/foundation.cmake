kestrova_bench(bench_kit_user_defaults
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UserDefaultsLoad.cpp
  DEPS kit_foundation mbedtls_all)
