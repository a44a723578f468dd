// A base library whose names are spelt the way the other compiler spells
// them; the .def file maps each to this one function.
extern "C" int nx_stand_in_entry() { return 0; }
