# VELLORA_SANITIZE=address,undefined builds everything with those sanitizers, so the
# unit tests run under them (scripts/test.sh does this in a build of its own).
if(VELLORA_SANITIZE)
    add_compile_options(-fsanitize=${VELLORA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${VELLORA_SANITIZE})
endif()
