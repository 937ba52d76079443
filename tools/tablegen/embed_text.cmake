# cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=ns::name -P embed_text.cmake
# Writes the file's text as a NUL-terminated char array, so any content embeds safely.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX MATCH "^(.*)::([^:]+)$" _ "${SYMBOL}")
set(ns ${CMAKE_MATCH_1})
set(name ${CMAKE_MATCH_2})
file(WRITE ${OUTPUT}.tmp
  "// Generated from ${INPUT}.\nnamespace ${ns} {\nnamespace {\nconst char kText[] = {${bytes}0x00};\n}\n"
  "extern const char* const ${name};\nconst char* const ${name} = kText;\n}\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
