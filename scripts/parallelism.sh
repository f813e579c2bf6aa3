# Sourced by the build scripts: builds and test runs use every processor of the machine
# (the presets leave it to the caller), unless the caller's environment already says.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
