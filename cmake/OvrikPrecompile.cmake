# Headers most test sources include, parsed once a program instead of once a source. Only for
# clang: its precompiled headers are read as needed, and take a fifth off a sanitized test's
# compile; gcc reads its whole precompiled file (over 100 MB) into every compile, which costs as
# much as it saves.
set(OVRIK_PRECOMPILE_std <algorithm> <atomic> <chrono> <filesystem> <fstream> <functional> <map>
  <memory> <mutex> <optional> <set> <sstream> <string> <thread> <vector>)
set(OVRIK_PRECOMPILE_json <nlohmann/json.hpp>)
set(OVRIK_PRECOMPILE_gtest <gtest/gtest.h> <gmock/gmock.h>)
set(OVRIK_PRECOMPILE_qt <QApplication> <QHBoxLayout> <QImage> <QKeyEvent> <QLabel> <QPainter>
  <QPushButton> <QScrollArea> <QScrollBar> <QTimer> <QVBoxLayout> <QWidget>)

option(OVRIK_PRECOMPILE "Precompile the headers most test sources include (clang only)" ON)

# ovrik_precompile(target group...): the groups are the OVRIK_PRECOMPILE_<group> lists above.
function(ovrik_precompile target)
  if(NOT OVRIK_PRECOMPILE OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  set(headers)
  foreach(group IN LISTS ARGN)
    list(APPEND headers ${OVRIK_PRECOMPILE_${group}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
