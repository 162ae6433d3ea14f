// The diagnostic dump of a plot geometry record.
#include <cstdio>

#include "engine/plot/plotbase.h"

// Writes the state of a plot geometry to a stream as labelled text, for diagnosis, without
// changing it. Plain settings come first, then the zoom trees and boxes, the meshes, the cut plane
// with its matrices, and last the path data and the face and region selections. Trees and meshes
// appear only as addresses and are not followed, so the dump can be taken before the geometry is
// validated, while those pointers are still null.
void plotbase::print(FILE* f, const char* caption) {
  std::fprintf(f, "%p %s\n", static_cast<void*>(this), caption ? caption : "");
  std::fprintf(f,
               "pbasenum=%d npointx=%d ,npointy=%d ,npointz=%d ,onloop=%d "
               ",onsurface=%d ,numgroup=%d\n",
               pbasenum, npointx, npointy, npointz, onloop, onsurface, numgroup);
  OnRegion.print_labelled(f, "OnRegion", 7, 10);
  OnLayer.print_labelled(f, "OnLayer", 7, 10);
  std::fprintf(f,
               "pvalid=%d oncutplane=%d zoomed=%d zoomfit=%d framed=%d "
               "fromto=%d vectors=%d splittable=%d fullgrid=%d\n",
               pvalid, oncutplane, zoomed, zoomfit, framed, fromto, vectors, splittable, fullgrid);
  std::fprintf(f, "closed=%d byregion=%d arraygrid=%d matrixgrid=%d rightnormal=%d\n", closed, byregion, arraygrid,
               matrixgrid, rightnormal);
  std::fprintf(f, "normaltag=%d axistag=%d\n", normaltag, axistag);
  std::fprintf(f, "cbasis=%d pbasis=%d\n", cbasis, pbasis);
  std::fprintf(f, "cellsize=%g\n", cellsize);
  std::fprintf(f, "zxtree=%p zytree=%p zztree=%p zdxtree=%p zdytree=%p zdztree=%p\n", static_cast<void*>(zxtree),
               static_cast<void*>(zytree), static_cast<void*>(zztree), static_cast<void*>(zdxtree),
               static_cast<void*>(zdytree), static_cast<void*>(zdztree));
  zoombox.print(f, "zoombox");
  framebox.print(f, "framebox");
  keepbox.print(f, "keepbox");
  fitbox.print(f, "fitbox");
  plotbox.print(f, "plotbox");
  cfdelta.print(f, "cfdelta", "\n", 12);
  // These spacings are worked out by vector_plot_mesh, not given by the user directly, so they
  // mean something only after a vector plot has been validated.
  std::fprintf(f, "vxspace=%g vyspace=%g\n", vxspace, vyspace);
  filename.fput(f, "filename=", "\n");
  axlabel.fput(f, "axlabel=", "\n");
  aylabel.fput(f, "aylabel=", "\n");
  std::fprintf(f, "pdedat=%p refmesh=%p pmesh=%p pmesh1=%p\n", static_cast<void*>(pdedat), static_cast<void*>(refmesh),
               static_cast<void*>(pmesh), static_cast<void*>(pmesh1));
  surfweight.print_labelled(f, "surfweight", 10, 10);
  cutplane.print(f, "cutplane");
  std::fprintf(f, "cutplanetree=%p xtree=%p ytree=%p gonxtree=%p gonytree=%p\n", static_cast<void*>(cutplanetree),
               static_cast<void*>(xtree), static_cast<void*>(ytree), static_cast<void*>(gonxtree),
               static_cast<void*>(gonytree));
  std::fprintf(f, "cutplanenormal.length=%d\n", cutplanenormal.length());
  // Entries 1 to 4 of pcoef are the plane's unit normal and constant term as infer_cutplane leaves
  // them; entry 0 is just the zero it fills in.
  for (int i = 0; i <= 4; ++i) std::fprintf(f, "pcoef[%d]=%g    qcoef[%d]=%g\n", i, pcoef[i], i, qcoef[i]);
  // Entries 1 to 3 of pmatrix are the first in-plane axis and 4 to 6 the second. In bmatrix the
  // pairs (1, 2), (3, 4) and (5, 6) are the x, y and z rows of the way back.
  for (int i = 0; i <= 6; ++i) std::fprintf(f, "pmatrix[%d]=%g    bmatrix[i][%d]=%g\n", i, pmatrix[i], i, bmatrix[i]);
  // The left column holds computational cell numbers, the right one the plot cells copy_pmesh
  // mapped them to, with 0 for a corner that was not copied.
  for (int i = 0; i <= 4; ++i) std::fprintf(f, "ccorners[%d]=%d    pcorners[%d]=%d\n", i, ccorners[i], i, pcorners[i]);
  std::fprintf(f, "eleng=%g    emin=%g    emax=%g    edist=%g\n", eleng, emin, emax, edist);
  epoint1.print(f, "epoint1", "\n", 12);
  epoint2.print(f, "epoint2", "\n", 12);
  edir.print(f, "edir", "\n", 12);
  meshbox.print(f, "meshbox");
  std::fprintf(f, "fromtree=%p   totree=%p\n", static_cast<void*>(fromtree), static_cast<void*>(totree));
  plotfaces.print_labelled(f, "plotfaces", 7, 10);
  plotregions.print_labelled(f, "plotregions", 7, 10);
  // Flushing hands the text to the system at once, so the dump is not lost in the buffer if the
  // program dies soon after.
  std::fflush(f);
}
