#pragma once
// The chart's picture: what the chart shows now, or, in bar mode, the whole
// chart with every bar, and the two commands that save either to a PNG,
// JPEG or BMP file chosen in a save dialog.

#include <QImage>

namespace quarrion {

struct CommandContext;
class SizeChart;

// The chart view as shown on screen, at its size.
QImage visibleChartPicture(SizeChart& chart);

// The bar chart with every bar in range: the view stretched to
// (bars + 1) x 315 twips high (no less than the least height the chart
// draws, no more than kMaxChartPictureHeight pixels), drawn
// and then put back with its earlier height, bars and pager position. In pie
// mode this is the visible picture. Nothing stretched is ever painted on
// screen: no window events run between the stretch and the restore.
QImage entireChartPicture(SizeChart& chart);

// Pictures taller than this are squeezed to it (image formats and painters
// refuse larger ones); a bar then gets less than 315 twips.
inline constexpr int kMaxChartPictureHeight = 32000;

// File > Export Chart > "&Visible Portion Only..." and "&Entire Chart..."
// (keys ExportChartVisible and ExportChartEntire): asks for the file (default name
// mm-dd-yyyy-hh-nn-ss.png) and saves the picture in the format of the file's
// extension, else of the chosen filter. A cancelled dialog, or No to
// "Overwrite existing file?" for a file that is there, ends the command
// silently; a file that cannot be written throws AppError (the menu logs
// it). The entire picture in pie mode falls back to the visible one.
void exportChartCommand(const CommandContext& window, bool entire);

// File > Export Chart > "&Map Picture..." (key ExportMapPicture): asks for the file (default name mm-dd-yyyy-hh-nn-ss.png)
// and saves the map as shown, in PNG (with its labels) or SVG
// (export/map_svg.h) as the file's extension, else the chosen filter, says.
// Cancel and the overwrite question as above; with no map shown yet it says
// "There is no map to export: select a folder first."; a file that cannot be
// written throws AppError.
void exportMapPictureCommand(const CommandContext& window);

}  // namespace quarrion
