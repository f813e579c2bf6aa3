# The warnings every target of ours is built with, and only ours: libraries built from
# others' sources (GoogleTest in the cross builds) keep their own settings.
add_library(ideacrypt_warnings INTERFACE)
target_compile_options(ideacrypt_warnings INTERFACE -Wall -Wextra -Wpedantic)
