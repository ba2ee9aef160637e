cmake_minimum_required(VERSION 3.25)
# Puts page.html together with its style, the parameters' description (from
# which the script makes the form), its script (the modules of web/page
# bundled into one), and the worker (the compiled module, the workbook's
# writer bundled from web/page/workbook-worker.mjs, then worker.js) into one
# file. The worker's source stands in a script element the browser does not
# run, from which the page starts it through a Blob URL; no inline part may
# therefore hold the text that would end its element.
file(READ ${SOURCE_DIR}/page.html page)
file(READ ${SOURCE_DIR}/page.css style)
file(READ ${SCRIPT} script)
file(READ ${MODULE} module)
file(READ ${SOURCE_DIR}/worker.js worker)
file(READ ${WORKBOOK} workbook)
file(READ ${PARAMETERS} parameters)
# The worker's script is sent without its comment lines, indentation and
# blank lines (it holds no text that spans lines, so no string changes): the
# page must stay within 1 MB, most of which the module takes, compressed. The
# page's script comes minified from the bundler.
string(REGEX REPLACE "\n[ ]+" "\n" worker "${worker}")
string(REGEX REPLACE "\n//[^\n]*" "" worker "${worker}")
string(REGEX REPLACE "\n\n+" "\n" worker "${worker}")
string(REGEX REPLACE "\n[ ]+" "\n" style "${style}")
string(REGEX REPLACE "/\\*[^*]*\\*/" "" style "${style}")
# The page's own markup holds no preformatted text: its indentation goes too.
string(REGEX REPLACE "\n[ ]+" "\n" page "${page}")
string(STRIP "${parameters}" parameters)
string(STRIP "${script}" script)
string(STRIP "${workbook}" workbook)
set(worker_source "${module}\n${workbook}\n${worker}")
# Each part stands in an element of its own, the style in a style element and
# the others in script elements, which only the closing tag of their own kind
# ends (the script may well hold "</styleSheet>", as the workbook's XML does).
foreach(part IN ITEMS style parameters script worker_source)
  string(TOLOWER "${${part}}" lowered)
  if(part STREQUAL "style")
    string(FIND "${lowered}" "</style" at)
  else()
    string(FIND "${lowered}" "</script" at)
  endif()
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${part} holds its element's closing tag and cannot stand inline in the page")
  endif()
endforeach()
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@PAGE_CSS@" "${style}" page "${page}")
string(REPLACE "@PARAMETERS_JSON@" "${parameters}" page "${page}")
string(REPLACE "@PAGE_JS@" "${script}" page "${page}")
string(REPLACE "@WORKER_JS@" "${worker_source}" page "${page}")
file(WRITE ${OUTPUT}.part "${page}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
