/*
 * Gives every layout a TFont at construction, since PixelSize() dereferences it, and frees an
 * owned cache.
 */
#include "engine/presentation/text/txt_layout.h"

tagTXTLAYOUT::tagTXTLAYOUT() : Font(std::make_unique<TFont>()) {}

tagTXTLAYOUT::tagTXTLAYOUT(std::string name) : Name(std::move(name)), Font(std::make_unique<TFont>()) {}

tagTXTLAYOUT::~tagTXTLAYOUT() {
  if (OwnsCache) delete Cache;
}
