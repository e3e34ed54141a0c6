# Puts the program's script (with its WebAssembly inside) into the page: one file that runs from
# any static host or from disk. Run by the build: cmake -DPAGE=page.html -DPROGRAM=x.js -DOUT=x.html -P
file(READ "${PAGE}" page)
file(READ "${PROGRAM}" program)
string(FIND "${program}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} contains \"</script\", which would end the page's script early")
endif()
string(FIND "${page}" "/*ADVERT_PROGRAM*/" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE} has no /*ADVERT_PROGRAM*/ where the program goes")
endif()
string(REPLACE "/*ADVERT_PROGRAM*/" "${program}" page "${page}")
file(WRITE "${OUT}" "${page}")
