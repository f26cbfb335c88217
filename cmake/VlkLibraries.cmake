set(VLK_ALL_LIBRARIES "")

# Links TARGET to each named target that exists and to every non-project name as given.
function(vlk_link_existing target)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^vlk_")
      if(TARGET ${dep})
        target_link_libraries(${target} PUBLIC ${dep})
      endif()
    else()
      target_link_libraries(${target} PUBLIC ${dep})
    endif()
  endforeach()
endfunction()

# vlk_add_library(NAME FOLDER DEPENDS deps...): a static library of every source below FOLDER
# (app/main.cpp excluded: it is the program's own).
function(vlk_add_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  list(FILTER sources EXCLUDE REGEX "/app/main\\.cpp$")
  if(NOT sources)
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  # A function per section: a program linked with --gc-sections keeps only the functions it can
  # reach, and then needs only the shared libraries those call (bench/: our tag-writer process).
  target_compile_options(${name} PRIVATE -ffunction-sections -fdata-sections)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  vlk_link_existing(${name} ${ARG_DEPENDS})
  set(VLK_ALL_LIBRARIES ${VLK_ALL_LIBRARIES} ${name} PARENT_SCOPE)
endfunction()
