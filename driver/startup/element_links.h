// Links of the hydraulic elements (spillways, pipes, gates, pumps) to the
// branches and waterbodies of their two ends, and the structure x branch
// arrays of the time step, sized for the elements that act as extra outlet
// structures.
#pragma once

namespace zv {

struct Model;

// For every element of every family that is on: the branch and waterbody of
// its first end and, when its second segment is positive, of its second
// end; one more structure slot per branch (NSTRUCTURE + 1) for every
// element with the end word "    DOWN" whose first segment is the last
// segment of its branch. Whenever any element exists, WITHDRAWALS_ON and
// TRIBUTARIES_ON are set: the time step may turn any element's flow into a
// lateral withdrawal and a tributary inflow (a lateral element, or a reversed
// flow), and both must be handled for its water to arrive. Also the
// waterbody TRANSFER_RECEIVING_WB of the flow-transfer branch (R059).
// An element segment that lies in no branch, or a branch in no waterbody,
// ends the run.
void DEVICE_LINKS(Model& m);

// Allocates the structure x branch arrays with the enlarged NSTRUCTURE,
// copies the outlet structures of the control file (R022 to R030) into
// their first BR_STR_COUNT slots of each branch, sets SINK_IS_POINT for
// every slot and releases the five control-file lists.
void STRUCTURE_ARRAYS(Model& m);

}  // namespace zv
