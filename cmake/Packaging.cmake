# SPDX-License-Identifier: GPL-3.0-or-later
# A Debian package of what `cmake --install` puts under /usr: scripts/package.sh
# runs `cpack -G DEB` in a release build. The shared libraries the binaries
# link come from dpkg-shlibdeps; xdg-utils opens the samples' folder, which no
# library dependency says. ffmpeg is only recommended: FLAC files are cut
# without it (the program says so when a file needs it), and it pulls in over a
# hundred packages. qt6-wayland lets the window start on a Wayland session
# without XWayland.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Vorundel)
set(CPACK_PACKAGE_CONTACT "Vorundel Tessaline maintainers <tessaline@vorundel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cut audio files into pieces of equal length")
# CPack puts the summary on the Description line; this is the text below it.
set(CPACK_PACKAGE_DESCRIPTION
    "Tessaline cuts audio files, FLAC above all, into pieces of equal length.
FLAC files are cut inside the program with libFLAC, exactly to the sample,
with every tag and picture in every piece, and their audio is checked against
the MD5 in their header; a lossless copy makes the pieces of the input's own
frames. Other audio goes to ffmpeg, when it is installed.
.
The package holds the window program tessaline and the command line
tessaline-split, with its manual pages and bash completion.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tool the window runs, and libmediainfo, which the programs load when
# first needed (dpkg-shlibdeps sees only linked libraries).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, libmediainfo0v5")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tessaline.example/)
set(CPACK_STRIP_FILES ON)
include(CPack)
