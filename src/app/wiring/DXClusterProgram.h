#pragma once
// The DX-cluster client in the running program: its spots reach the band maps, the simulator
// switches it to the simulated node, the buddy list feeds its spot filter, and
// "Window ▸ DX Cluster" shows its window.
class DXClusterWindowController;

namespace DXClusterProgram {
void connect();
// The window's controller of the running program (tests).
DXClusterWindowController* windowController();
} // namespace DXClusterProgram
