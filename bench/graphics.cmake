if(TARGET kit_render)
  kestrova_bench(bench_render
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RenderWindow.cpp
    DEPS kit_render)
endif()
