// The program's pictures by resource number, as XPM text compiled into the program.
#pragma once

// The picture with that number drawn at `scale` pixels per unit (1, or 2 for screens of double
// density); null when there is no such picture.
const char* const* FindXpmResource(int id, int scale = 1);
