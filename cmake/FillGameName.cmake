# cmake -DDIR=folder -DNAME=name -P FillGameName.cmake: writes the game's name in place of
# "@PAWARENA_GAME_NAME@" in every view of the folder.
file(GLOB views ${DIR}/*.json)
foreach(view ${views})
  file(READ ${view} text)
  string(FIND "${text}" "@PAWARENA_GAME_NAME@" at)
  if(NOT at EQUAL -1)
    string(REPLACE "@PAWARENA_GAME_NAME@" "${NAME}" text "${text}")
    file(WRITE ${view} "${text}")
  endif()
endforeach()
