#pragma once
// The map as an SVG picture that scripts and browsers can read: one <rect>
// per drawn tile, folders and files alike, each with a <title> child holding
// the entry's complete path, a line feed and its size as "N bytes" (the
// shown measure). A tile's entries follow its rect inside one <g>, so the
// nesting of the groups is the nesting of the folders. class tells the
// tile's kind: "folder", "file" or "files" (a folder's own files beside its
// subfolders, whose title holds the folder's path). Tiles wide enough carry
// their name as <text>.

#include "display/map_paint.h"
#include "display/map_tree.h"

#include <string>

namespace quarrion {

std::string mapSvg(const MapTree& tree, const MapColours& colours);

}  // namespace quarrion
