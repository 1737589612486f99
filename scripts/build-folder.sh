# Sourced by the scripts that build or use a build: sets build_dir. A build with CI=true (warnings
# are errors) goes to build-ci/, any other to build/, unless $BUILD_DIR names the folder. The two
# differ in every compiler command, so one shared folder would recompile everything, precompiled
# headers included, at each switch between them.
if [ -n "${BUILD_DIR:-}" ]; then
  build_dir=$BUILD_DIR
elif [ "${CI:-}" = true ]; then
  build_dir=build-ci
else
  build_dir=build
fi
