if(TARGET sample_service)
  kestrova_bench(bench_http
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/HttpRoundTrip.cpp
    DEPS kit_net sample_service PkgConfig::CURL)
endif()
