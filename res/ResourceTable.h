// The program's pictures by resource number, as XPM text compiled into the program.
#pragma once

// Null when there is no picture with that number.
const char* const* FindXpmResource(int id);
