// Semantic actions of the BOUNDARIES, EXTRUSION and TIME sections and of the end of a
// script, and the operations they share.
#pragma once

// Declares the parser actions for the regions, paths, boundary conditions, extrusion and time
// statements of a script. They work together through the parse object rather than through return
// values: a condition statement notes its variable, kind and place in p.bdry, applybc splits the
// value into scalar records, and setbc keeps their numbers pending. log_seg then merges the
// pending tags and spacings into an edge, so a condition must be set before the edge it applies
// to. Point conditions wait in the same state until apply_pointbcs gives them to a joint. The
// rdomain3 actions build the surface and layer lists of the domain specification.
class parse_pde;
class parsevalue;
class tree;
struct textlocator;

// Each action takes the parse object and the production's values v[0] .. v[n-1] and
// leaves its result in v[0] (see pde_actions.h).
namespace rdomain {

// ---- regions ----
void boundstart(parse_pde& p, parsevalue* v, int n);
void globalize(parse_pde& p, parsevalue* v, int n);
void endregion(parse_pde& p, parsevalue* v, int n);
void endbdry(parse_pde& p, parsevalue* v, int n);
void startregion(parse_pde& p, parsevalue* v, int n);
void startfeature(parse_pde& p, parsevalue* v, int n);
void startexclude(parse_pde& p, parsevalue* v, int n);
void limitregion(parse_pde& p, parsevalue* v, int n);
void limitfeature(parse_pde& p, parsevalue* v, int n);
void limitexclude(parse_pde& p, parsevalue* v, int n);
void tagregion(parse_pde& p, parsevalue* v, int n);
void nameregion(parse_pde& p, parsevalue* v, int n);
void meshspace(parse_pde& p, parsevalue* v, int n);
void meshdens(parse_pde& p, parsevalue* v, int n);
void inactivevar(parse_pde& p, parsevalue* v, int n);
// Does nothing unless a layer and a region are both selected. The region enters the layer's merge
// list and its void list as well, so a reader of the void list meets merged layers too.
void mergelayer(parse_pde& p, parsevalue* v, int n);
// Pending conditions and spacings back to the region's start.
void clear_bc(parse_pde& p);

// ---- paths ----
void barepoint1(parse_pde& p, parsevalue* v, int n);
void barepoint2(parse_pde& p, parsevalue* v, int n);
void barepoint3(parse_pde& p, parsevalue* v, int n);
void defpoint1(parse_pde& p, parsevalue* v, int n);
void defpoint(parse_pde& p, parsevalue* v, int n);
void defpoint3(parse_pde& p, parsevalue* v, int n);
void usepoint(parse_pde& p, parsevalue* v, int n);
void constpoint(parse_pde& p, parsevalue* v, int n);
void arcc(parse_pde& p, parsevalue* v, int n);
void arcc1(parse_pde& p, parsevalue* v, int n);
void startpoint(parse_pde& p, parsevalue* v, int n);
void namestart(parse_pde& p, parsevalue* v, int n);
void topoint(parse_pde& p, parsevalue* v, int n);
void tofinish(parse_pde& p, parsevalue* v, int n);
void tofinisherr(parse_pde& p, parsevalue* v, int n);
void tofinisherr2(parse_pde& p, parsevalue* v, int n);
void segkeyword(parse_pde& p, parsevalue* v, int n);
void startline(parse_pde& p, parsevalue* v, int n);
void moreline(parse_pde& p, parsevalue* v, int n);
void startspline(parse_pde& p, parsevalue* v, int n);
void morespline(parse_pde& p, parsevalue* v, int n);
void endspline(parse_pde& p, parsevalue* v, int n);
void linearray(parse_pde& p, parsevalue* v, int n);
void linematrix(parse_pde& p, parsevalue* v, int n);
void splinearray(parse_pde& p, parsevalue* v, int n);
void splinematrix(parse_pde& p, parsevalue* v, int n);
void setradius(parse_pde& p, parsevalue* v, int n);
void setdir(parse_pde& p, parsevalue* v, int n);
void arcr(parse_pde& p, parsevalue* v, int n);
void arccenter(parse_pde& p, parsevalue* v, int n);
void arcctilt1(parse_pde& p, parsevalue* v, int n);
void arccangle(parse_pde& p, parsevalue* v, int n);
void arcctopoint(parse_pde& p, parsevalue* v, int n);
void arcrtopoint(parse_pde& p, parsevalue* v, int n);
void arctoptop(parse_pde& p, parsevalue* v, int n);
void arcstopoint(parse_pde& p, parsevalue* v, int n);
void radtodeg(parse_pde& p, parsevalue* v, int n);
void degtorad(parse_pde& p, parsevalue* v, int n);
void fillet(parse_pde& p, parsevalue* v, int n);
void bevel(parse_pde& p, parsevalue* v, int n);
void nodepoint(parse_pde& p, parsevalue* v, int n);
void fixedpoint(parse_pde& p, parsevalue* v, int n);
void endsegment(parse_pde& p, parsevalue* v, int n);
void moreloop(parse_pde& p, parsevalue* v, int n);
void oldname(parse_pde& p, parsevalue* v, int n);
void label(parse_pde& p, parsevalue* v, int n);
void endlabel(parse_pde& p, parsevalue* v, int n);
// The constant of a geometric expression (the tree is consumed); a staged value in it
// makes the grid staged.
double stageize(parse_pde& p, tree* t, const textlocator& where);

// ---- boundary conditions ----
void applybc(parse_pde& p, parsevalue* v, int n);
// Stores tag 0 for the variable through setbc, so the selected surface or layer decides which
// pending entries are cleared. No condition record is made.
void bcoff(parse_pde& p, parsevalue* v, int n);
// Needs no applybc after it: a record with a zero formula is filed at once. A variable that moves
// no coordinate is refused.
void bcfreeze(parse_pde& p, parsevalue* v, int n);
// Only notes the variable, kind and place in p.bdry. applybc must follow with the value, because
// it reads all three from there, and another statement in between would overwrite them.
void natbc(parse_pde& p, parsevalue* v, int n);
void valbc(parse_pde& p, parsevalue* v, int n);
void contactbc(parse_pde& p, parsevalue* v, int n);
// Refuses a variable that moves no coordinate. Besides noting the statement for applybc, it sets
// the velocity flag in the variable's own record.
void velocitybc(parse_pde& p, parsevalue* v, int n);
// Accepts only the time derivative of a mesh-moving variable and then takes the same path as
// velocitybc; anything else is a parse error at v[0].
void dtbc(parse_pde& p, parsevalue* v, int n);
// Passes v + 1 and n - 1 to pointvalue1, so the variable is v[3] and the value v[6] here, against
// v[2] and v[5] in the joined form.
void pointvalue(parse_pde& p, parsevalue* v, int n);
void pointload(parse_pde& p, parsevalue* v, int n);
void pointvelocity(parse_pde& p, parsevalue* v, int n);
void pointcontact(parse_pde& p, parsevalue* v, int n);
// A complex or vector value gets one record per part, so a vector variable with two components
// gets two. The record numbers wait in p.bdry.point_tags[1], indexed by variable; a second
// condition on the same variable replaces the first number there.
void pointvalue1(parse_pde& p, parsevalue* v, int n);
void pointload1(parse_pde& p, parsevalue* v, int n);
void pointvelocity1(parse_pde& p, parsevalue* v, int n);
// Files its records with jumpbc, the kind that contactbc uses, where the other three point forms
// have kinds of their own.
void pointcontact1(parse_pde& p, parsevalue* v, int n);
// Reads the joint number from v[0].integer, so the action that produced the point must have left
// it there.
void pointbcs(parse_pde& p, parsevalue* v, int n);
// Replaces the array's entry in v[0] by that of the element, found by its built name: index 2 of
// an array T looks up T_2. A name that is no variable array is a parse error.
void varindex(parse_pde& p, parsevalue* v, int n);
// Queues the current layer together with the statement's place. log_seg writes the pair to edges
// when there is more than one surface, and skips a layer outside 1 to surface_count.
void bmerge(parse_pde& p, parsevalue* v, int n);
// Stores a record number as the pending tag of a variable. A selected surface comes first, with
// separate lists inside and outside a path; otherwise a path must be open. With surface_count 3,
// layer 2 sets only segment_tags[2], while layer 0 sets entries 1 to 3. The tags outlast log_seg,
// so they also reach later edges until something changes them.
void setbc(parse_pde& p, int variable, int bc, const textlocator& where);
// Adds a path edge (signed) to the current loop with the pending conditions and spacing.
void log_seg(parse_pde& p, int signed_edge, const textlocator& where);
// Clears the pending point conditions even when joint is 0 or less, in which case they are dropped
// without being attached to anything.
void apply_pointbcs(parse_pde& p, int joint);

// ---- periodic boundaries ----
void perflag(parse_pde& p, parsevalue* v, int n);
void aperflag(parse_pde& p, parsevalue* v, int n);
void periodic1(parse_pde& p, parsevalue* v, int n);
void periodic2(parse_pde& p, parsevalue* v, int n);
void periodic3(parse_pde& p, parsevalue* v, int n);
void periodicmap(parse_pde& p, parsevalue* v, int n);
void pointperiodic(parse_pde& p, parsevalue* v, int n);

// ---- TIME and END ----
void tstart1(parse_pde& p, parsevalue* v, int n);
void tstart2(parse_pde& p, parsevalue* v, int n);
void tend2(parse_pde& p, parsevalue* v, int n);
void tby2(parse_pde& p, parsevalue* v, int n);
void haltdt(parse_pde& p, parsevalue* v, int n);
void haltcondition(parse_pde& p, parsevalue* v, int n);
void limitdt(parse_pde& p, parsevalue* v, int n);
void criticaltimes(parse_pde& p, parsevalue* v, int n);
void end_key(parse_pde& p, parsevalue* v, int n);
void end_key1(parse_pde& p, parsevalue* v, int n);
// The checks a complete script passes at END.
void endup(parse_pde& p);

}  // namespace rdomain

namespace rdomain3 {

void extrusion(parse_pde& p, parsevalue* v, int n);
void pextrusion(parse_pde& p, parsevalue* v, int n);
void apextrusion(parse_pde& p, parsevalue* v, int n);
void namedz0(parse_pde& p, parsevalue* v, int n);
void nextlayer(parse_pde& p, parsevalue* v, int n);
void labelayer(parse_pde& p, parsevalue* v, int n);
void named_layer(parse_pde& p, parsevalue* v, int n);
void zsurface(parse_pde& p, parsevalue* v, int n);
void named_zsurface(parse_pde& p, parsevalue* v, int n);
// Must run after the last surface, since the periodic map is made from the first and the last one
// in the list.
void endextrud(parse_pde& p, parsevalue* v, int n);
void planesurf(parse_pde& p, parsevalue* v, int n);
void spheresurf(parse_pde& p, parsevalue* v, int n);
void cylindersurf(parse_pde& p, parsevalue* v, int n);
void alignmesh(parse_pde& p, parsevalue* v, int n);
void voidlayer(parse_pde& p, parsevalue* v, int n);
void layertag(parse_pde& p, parsevalue* v, int n);
void layername(parse_pde& p, parsevalue* v, int n);
void surfacetag(parse_pde& p, parsevalue* v, int n);
void surfacename(parse_pde& p, parsevalue* v, int n);
void laydefine1(parse_pde& p, parsevalue* v, int n);
void laydefine2(parse_pde& p, parsevalue* v, int n);

}  // namespace rdomain3
