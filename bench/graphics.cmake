if(TARGET kit_render)
  kestrova_bench(bench_render
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RenderWindow.cpp
    DEPS kit_render)
endif()
if(TARGET kestrova_app AND TARGET kit_render AND TARGET sample_service)
  kestrova_bench(bench_home_scroll
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/HomeScroll.cpp
    DEPS kestrova_app kit_render sample_service)
endif()
if(TARGET kit_graphics)
  pkg_check_modules(BENCH_LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
  kestrova_bench(bench_image_decode
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageDecode.cpp
    DEPS kit_graphics PkgConfig::BENCH_LIBJPEG)
endif()
