kestrova_bench(bench_api_product_list
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProductListParse.cpp
  DEPS kestrova_api)
