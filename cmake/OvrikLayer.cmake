# Each layer is one library built from every source under its folder, so adding a file never
# needs an edit here. A layer without sources yet is an interface library.
#
# A layer sees only its own folder and those of the layers it links. Its include folder is a tree
# under build/layers/ holding one link, to its own source folder (layers/ovrik_core/core ->
# src/core), so an include of a layer it may not use does not compile. What no include path can
# stop (a relative "../../platform/x11/…", "core/../…", a system header, a macro naming one, a
# loop among the core's folders) the compiler launcher scripts/check-layers finds in what the
# preprocessor really opened; it fails the object, naming the file, the include and the rule.
set(OVRIK_LAYERS_DIR ${PROJECT_BINARY_DIR}/layers)
set(OVRIK_LAYER_RULES ${OVRIK_LAYERS_DIR}/rules.json)
set_property(GLOBAL PROPERTY OVRIK_WRITTEN_SOURCES "")

# Puts a link to <source> at <tree>/<path>, replacing what the last configuration left there.
function(ovrik_layer_link tree path source)
  get_filename_component(parent ${tree}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(REMOVE ${tree}/${path})
  file(CREATE_LINK ${source} ${tree}/${path} SYMBOLIC)
endfunction()

# Compiles the target's sources through scripts/check-layers, in front of any other launcher.
function(ovrik_check_layers target)
  set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
    ${OVRIK_PYTHON} -S ${PROJECT_SOURCE_DIR}/scripts/check-layers compile
    --rules ${OVRIK_LAYER_RULES} -- ${CMAKE_CXX_COMPILER_LAUNCHER})
endfunction()

# A source the build writes is checked as a file of <layer> (a folder name of the rules).
function(ovrik_layer_written_source path layer)
  set_property(GLOBAL APPEND PROPERTY OVRIK_WRITTEN_SOURCES "\"${path}\": \"${layer}\"")
endfunction()

function(ovrik_layer name dir)
  cmake_parse_arguments(L "" "" "LINK;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  foreach(ex IN LISTS L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${dir})
  set(tree ${OVRIK_LAYERS_DIR}/${name})
  ovrik_layer_link(${tree} ${folder} ${dir})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${tree})
    target_link_libraries(${name} PUBLIC ${L_LINK})
    ovrik_check_layers(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${tree})
    target_link_libraries(${name} INTERFACE ${L_LINK})
  endif()
endfunction()

# What scripts/check-layers needs to know of this build: where the sources and the generated
# headers are, which folders the compiler searches by itself, and the sources the build writes.
function(ovrik_write_layer_rules generated_dir)
  get_property(written GLOBAL PROPERTY OVRIK_WRITTEN_SOURCES)
  list(JOIN written ", " written)
  set(system_dirs ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
  list(JOIN system_dirs "\", \"" system_dirs)
  file(CONFIGURE OUTPUT ${OVRIK_LAYER_RULES} CONTENT "{
  \"source_dir\": \"${PROJECT_SOURCE_DIR}/src\",
  \"generated_dirs\": [\"${generated_dir}\"],
  \"system_dirs\": [\"${system_dirs}\"],
  \"written_sources\": {${written}}
}
" @ONLY)
endfunction()
