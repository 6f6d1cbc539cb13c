/*
 * Turns a laid-out tile tree into SVG text, walking from tile 0 with an explicit stack instead of
 * recursion. Each tile opens a group and draws its rect, and its label if there is room; its
 * children follow before the group closes. Colours and marks are looked up by the tile's index in
 * the tree, so those lists must run parallel to the tiles.
 */
#include "export/map_svg.h"

#include "export/html_report.h"
#include "export/xml_text.h"

#include <cstdio>

namespace quarrion {

namespace {

const char* kindClass(MapTileKind kind) {
    switch (kind) {
    case MapTileKind::File: return "file";
    case MapTileKind::Files: return "files";
    case MapTileKind::Folder: break;
    }
    return "folder";
}

// Two decimals always leave a point, so stripping zeros stops there at the latest: 12.50 gives
// 12.5, and 100.00 gives 100 with its own zeros kept.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    return out;
}

std::string colourText(std::uint32_t rgb) {
    // Room for #, six digits and the terminating null; the mask drops the top byte, which would
    // otherwise need two more digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xffffff);
    return text;
}

constexpr double kLabelMinWidth = 60, kLabelMinHeight = 16;

}  // namespace

std::string mapSvg(const MapTree& tree, const MapColours& colours) {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(tree.width) + "\" height=\"" + std::to_string(tree.height) + "\" viewBox=\"0 0 " +
                      std::to_string(tree.width) + " " + std::to_string(tree.height) + "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    if (tree.tiles.empty()) return svg + "</svg>\n";
    // Depth first with an explicit stack: each tile's group closes after its entries.
    struct Step {
        std::int32_t tile;
        bool closing;
    };
    std::vector<Step> steps{{0, false}};
    while (!steps.empty()) {
        // A copy, since the pop destroys the element and later pushes may move the stack.
        const Step step = steps.back();
        steps.pop_back();
        if (step.closing) {
            svg += "</g>\n";
            continue;
        }
        const MapTile& tile = tree.tiles[step.tile];
        const TileRect& r = tile.rect;
        const bool marked = std::size_t(step.tile) < colours.marked.size() && colours.marked[step.tile];
        // Tiles past the end of the fill list take the shared rest colour. An opened tile ignores
        // this value and is drawn in the frame colour.
        const std::uint32_t fill = std::size_t(step.tile) < colours.fill.size() ? colours.fill[step.tile] : kRestOfTypesColour;
        svg += "<g><rect class=\"" + std::string(kindClass(tile.kind)) + (marked ? " marked" : "") + "\" x=\"" +
               number(r.left) + "\" y=\"" + number(r.top) + "\" width=\"" + number(r.width()) + "\" height=\"" +
               number(r.height()) + "\" fill=\"" + (tile.opened ? colourText(kMapFrameColour) : colourText(fill)) +
               "\" stroke=\"#303030\" stroke-width=\"0.5\"><title>" + htmlEscape(xmlSafeText(tree.path(step.tile))) +
               "\n" + std::to_string(tile.size) + " bytes</title></rect>\n";
        if (!tile.opened && r.width() >= kLabelMinWidth && r.height() >= kLabelMinHeight)
            svg += "<text x=\"" + number(r.left + 3) + "\" y=\"" + number(r.top + 12) +
                   "\" pointer-events=\"none\">" + htmlEscape(xmlSafeText(tree.label(step.tile))) + "</text>\n";
        // The closing step goes in below the children, so it pops only after the last of their
        // subtrees is written.
        steps.push_back({step.tile, true});
        // Pushed last to first so that they pop in order: firstChild 4 with childCount 3 pushes 6,
        // 5, 4 and draws 4, 5, 6.
        for (std::int32_t c = tile.firstChild + tile.childCount - 1; c >= tile.firstChild && tile.childCount > 0; --c)
            steps.push_back({c, false});
    }
    return svg + "</svg>\n";
}

}  // namespace quarrion
