# The order of output/'s folders, checked on small trees of one include each:
# cmake -DCHECK=<cmake/checks/output_order.cmake> -DSCRATCH=<dir>
# -DOUTPUT=<the program's output/> -P this file.
set(cases
  # file                     includes                  passes
  "print_run.h               output/pdf/pdf_printer.h  yes"
  "destinations/d.h          output/pdf/pdf_printer.h  yes"
  "escp/e.h                  output/job/sheet_side.h   yes"
  "job/j.h                   document/page_buffer.h    yes"
  "job/j.h                   output/escp/e.h           no"
  "pdf/p.h                   output/destinations/d.h   no"
  "escp/e.h                  output/print_run.h        no"
  "extra/x.h                 output/job/sheet_side.h   no")
set(failures 0)
foreach(c ${cases})
  string(REGEX MATCHALL "[^ ]+" f "${c}")
  list(GET f 0 file)
  list(GET f 1 header)
  list(GET f 2 expected)
  file(REMOVE_RECURSE ${SCRATCH})
  file(WRITE ${SCRATCH}/output/${file} "#include \"${header}\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DOUTPUT_DIR=${SCRATCH}/output -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    set(passed yes)
  else()
    set(passed no)
  endif()
  if(NOT passed STREQUAL expected)
    message(SEND_ERROR "output/${file} including ${header}: passed ${passed}, expected ${expected}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
# And the program's own output/, which the configuration checked when it
# ran, as it is now.
execute_process(COMMAND ${CMAKE_COMMAND} -DOUTPUT_DIR=${OUTPUT} -P ${CHECK}
                RESULT_VARIABLE rc ERROR_VARIABLE why)
if(NOT rc EQUAL 0)
  message(SEND_ERROR "${why}")
  math(EXPR failures "${failures} + 1")
endif()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} output folder order case(s) wrong")
endif()
