# Each layer's include tree offers its own folder and those below it, and
# nothing above: cmake -DCXX=... -DLAYERS=<build>/layers -P this file.
set(cases
  # layer     header                   found
  "base       base/halt.h              yes"
  "base       ui/screen.h              no"
  "base       session/messages.h       no"
  "ui         base/halt.h              yes"
  "ui         ui/screen.h              yes"
  "ui         ui/dos/dos_names.h       yes"
  "ui         session/messages.h       no"
  "ui         document/page_store.h    no"
  "session    session/messages.h       yes"
  "session    settings/settings.h      no"
  "session    shell/startup.h          no"
  "settings   settings/settings.h      yes"
  "settings   document/page_store.h    no"
  "document   session/window_set.h     yes"
  "document   document/page_store.h    yes"
  "document   output/print_run.h       no"
  "document   shell/main_menu.h        no"
  "output     output/pdf/pdf_printer.h yes"
  "output     shell/startup.h          no"
  "shell      shell/startup.h          yes")
set(failures 0)
foreach(c ${cases})
  string(REGEX MATCHALL "[^ ]+" f "${c}")
  list(GET f 0 layer)
  list(GET f 1 header)
  list(GET f 2 expected)
  set(probe ${LAYERS}/../upward_includes_probe.cpp)
  file(WRITE ${probe} "#include \"${header}\"\n")
  execute_process(COMMAND ${CXX} -std=c++20 -E -I${LAYERS}/${layer} ${probe}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    set(found yes)
  else()
    set(found no)
  endif()
  if(NOT found STREQUAL expected)
    message(SEND_ERROR "${layer} including ${header}: found ${found}, expected ${expected}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
file(REMOVE ${probe})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layer include case(s) wrong")
endif()
