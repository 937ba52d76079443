# Writes client.json from client.json.in at build time: the content publisher's public key is
# read from the build's key file, which exists only once the content tool has made it.
# -DIN= -DOUT= -DPUBLIC_KEY_FILE= -DPAWARENA_PLATFORM_TAG=
file(READ ${PUBLIC_KEY_FILE} PAWARENA_CONTENT_PUBLIC_KEY)
string(STRIP "${PAWARENA_CONTENT_PUBLIC_KEY}" PAWARENA_CONTENT_PUBLIC_KEY)
configure_file(${IN} ${OUT} @ONLY)
