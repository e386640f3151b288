/*
 * Gives the box window base its defaulted destructor out of line.
 */
#include "BoxWindowSeam.h"

TBoxWindowBase::~TBoxWindowBase() = default;
