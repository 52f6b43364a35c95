kestrova_bench(bench_passport_xml
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PassportXmlParse.cpp
  DEPS kestrova_passport)
