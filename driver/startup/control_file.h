// The control file "zv_con.npt" from R001 to R209.
//
// The title block and the four dimension records are read by the start-up
// before the model storage exists; once the storage is allocated and the
// input unit numbers are assigned, READ_CONTROL_FILE continues on unit 10
// from the line after the fourth dimension record, reads every record from
// R001 to R209 into the model storage and closes unit 10.
#pragma once

namespace zv {

struct Model;

// Reads R001 to R209 from unit 10 (open, positioned after the dimension
// records) and closes the unit. A failed read ends the run with the file
// library's message prefixed by the record. A few values that would
// otherwise make later steps write outside their arrays end the run with a
// message naming the record, the field and the allowed range: NDATEMAX
// below 1; a list count larger than its storage (structures of a branch,
// date counts, output segment counts, station counts); a step interval
// count or a kinetics interval below 1; and a segment number of a branch,
// a hydraulic element, a withdrawal, a tributary, an output segment list or
// a station outside the grid.
void READ_CONTROL_FILE(Model& m);

}  // namespace zv
