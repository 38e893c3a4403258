# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.16)
# Fails when a layer includes a header of a layer it must not know, or of
# a Qt module beyond those it may use.
# Each rule: the folder whose sources are checked, then the folders whose
# headers it must not include.
set(rules
  "control:widgets,app"
  "widgets:control,app,camera"
  "camera:control,widgets,app,video"
  "video:control,widgets,app")

# The Qt modules a layer may use, for the layers held to fewer than the
# program links: the include path of a layer linking only QtCore still
# reaches every module's headers by their module folder (<QtWidgets/QWidget>).
set(qtModules
  "control:Core"
  "camera:Core")

set(bad "")
foreach(rule IN LISTS rules)
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 layer)
  list(GET parts 1 forbidden)
  string(REPLACE "," ";" forbidden "${forbidden}")
  set(headers "")
  foreach(other IN LISTS forbidden)
    file(GLOB found RELATIVE ${SOURCE_DIR}/${other} ${SOURCE_DIR}/${other}/*.h)
    list(APPEND headers ${found})
  endforeach()
  file(GLOB sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" name "${line}")
      get_filename_component(name "${name}" NAME)
      if(name IN_LIST headers)
        list(APPEND bad "${source} includes ${name}")
      endif()
    endforeach()
  endforeach()
endforeach()

foreach(rule IN LISTS qtModules)
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 layer)
  list(GET parts 1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  file(GLOB sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<Qt[A-Za-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<Qt([A-Za-z]+)/.*" "\\1" module "${line}")
      if(NOT module IN_LIST allowed)
        list(APPEND bad "${source} includes Qt${module}, beyond Qt ${allowed}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(bad)
  string(REPLACE ";" "\n  " bad "${bad}")
  message(FATAL_ERROR "Includes across the layers:\n  ${bad}")
endif()
message(STATUS "Layers include only downwards")
