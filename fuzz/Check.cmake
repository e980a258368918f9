# The fuzz harnesses in the normal build: compiled with the program's compiler against a main
# that feeds them files (no fuzzing, no sanitizers; fuzz/run.sh builds and fuzzes them with
# clang), so that a harness that no longer builds fails the build, and each runs over its seeds
# as a test.
file(GLOB FUZZ_HARNESSES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
include(${CMAKE_SOURCE_DIR}/fuzz/Seeds.cmake)
foreach(src ${FUZZ_HARNESSES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name}_check ${src} ${CMAKE_SOURCE_DIR}/fuzz/StandaloneMain.cpp)
  target_link_libraries(${name}_check PRIVATE sumaris_print)
  target_compile_definitions(${name}_check PRIVATE DATA_FOLDER="${SUMARIS_DATA_FOLDER}/")
  set(seeds ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  if(NOT EXISTS ${seeds})
    set(seeds)
  endif()
  foreach(folder ${FUZZ_SHIPPED_SEEDS_${name}})
    list(APPEND seeds ${SUMARIS_DATA_FOLDER}/${folder})
  endforeach()
  if(seeds)
    add_test(NAME ${name}_seeds COMMAND ${name}_check ${seeds})
    set_tests_properties(${name}_seeds PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  endif()
endforeach()
