# output/'s folders are layers of their own inside it, lowest first: a file
# of one includes output/ headers of its own folder and those before it
# only, and output/'s top level (the port, the print run, the Page View),
# which uses them all, stands above every one. A folder of output/ not in
# the list is refused too, so a new one takes its place in the order.
# Included by the build with OUTPUT_DIR set; cmake -DOUTPUT_DIR=... -P runs
# it alone.
set(PFBK_OUTPUT_PARTS job escp pdf destinations)
file(GLOB unlisted LIST_DIRECTORIES true ${OUTPUT_DIR}/*)
set(open "")
foreach(part ${PFBK_OUTPUT_PARTS})
  list(APPEND open ${part})
  list(JOIN open "|" may)
  list(REMOVE_ITEM unlisted ${OUTPUT_DIR}/${part})
  file(GLOB files ${OUTPUT_DIR}/${part}/*)
  foreach(f ${files})
    file(STRINGS ${f} quoted REGEX "^[ \t]*#[ \t]*include[ \t]*\"output/")
    foreach(line ${quoted})
      if(NOT line MATCHES "\"output/(${may})/")
        message(FATAL_ERROR "${f}: \"${line}\" reaches above output/${part}/ (output/'s folders, lowest first: ${PFBK_OUTPUT_PARTS})")
      endif()
    endforeach()
  endforeach()
endforeach()
foreach(d ${unlisted})
  if(IS_DIRECTORY ${d})
    message(FATAL_ERROR "${d}: a folder of output/ that is not in the order of its folders")
  endif()
endforeach()
