# Read by cpack before each generator runs.

# The DEB generator would put the project's summary above every package's description as its
# first line; each description begins with a summary of its own instead.
if(CPACK_GENERATOR STREQUAL "DEB")
    unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
