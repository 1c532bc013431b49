#pragma once
// Puts the maps into the running program: the great-circle map, the grid map and the grid
// information panel as tool windows with their Window menu items, the station being worked
// from the entry line, and the current log's worked countries and squares.
class GreatCircleMapController;
class MaidenheadMapController;
class GridInformationPanelController;

namespace MapProgram {
void connect();
// The windows (made by connect; null before).
GreatCircleMapController* greatCircleMap();
MaidenheadMapController* maidenheadMap();
GridInformationPanelController* gridInformation();
} // namespace MapProgram
