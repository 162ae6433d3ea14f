// What the equation analysis asks of the problem's domain: the role of each region, its
// base region and layer, its caption, and the regions a boundary condition touches. The
// domain lies above the analysis and installs the answers; until it does, every region
// answers as in a problem without a domain.
#pragma once

class bcrec;
class bstring;
class formulas;
class lvector;
class pderec;

class region_facts {
 public:
  virtual ~region_facts() = default;
  // A region of the ordinary kind.
  virtual bool ordinary(const pderec* p, int c) const;
  // A void brick: a region without field equations.
  virtual bool void_brick(const pderec* p, int c) const;
  // The region's base region and layer; a region is its own base in layer 0.
  virtual void base_and_layer(const pderec* p, int c, int& base, int& layer) const;
  // The region's name as messages give it ("Region c").
  virtual void caption(const pderec* p, int c, bstring& text) const;
  // The regions condition b touches, sorted; left as it is without a domain.
  virtual void condition_regions(const pderec* p, const formulas& f, int b, const bcrec& bc, lvector& out) const;
};

// The installed answers; those of a problem without a domain until one is installed.
const region_facts& regions_of_domain();
// Installs the answers (null: those without a domain); returns the ones replaced.
const region_facts* set_region_facts(const region_facts* facts);
