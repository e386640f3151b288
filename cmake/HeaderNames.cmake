# A header name stands once on each target's include path: with two
# "HttpClient.h" on one path, which one an #include finds depends on the
# order of the folders. lumivo_list_include_paths() writes, per target, the
# project's folders a quoted #include searches (the sources' own folders and
# the include directories, usage requirements of linked targets included) to
# <build>/include-paths/<target>.txt; scripts/check-header-names.cmake reads
# them in the test HeaderNamesUnique.

function(lumivo_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    lumivo_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(lumivo_list_include_paths)
  lumivo_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    get_target_property(source_dir ${t} SOURCE_DIR)
    set(dirs)
    foreach(src ${sources})
      if(src MATCHES "^\\$<")  # generator expressions: object libraries' objects
        continue()
      endif()
      get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${source_dir})
      get_filename_component(d ${abs} DIRECTORY)
      list(APPEND dirs ${d})
    endforeach()
    list(REMOVE_DUPLICATES dirs)
    string(JOIN "\n" source_dirs ${dirs})
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/include-paths/${t}.txt
      CONTENT "${source_dirs}\n$<JOIN:$<TARGET_PROPERTY:${t},INCLUDE_DIRECTORIES>,\n>\n")
  endforeach()
endfunction()
