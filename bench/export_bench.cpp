// Export speed on meshes of about 10^6 cells (tri6 and tet4): VTK and TRANSFER files
// written, the TRANSFER files read back, and for scale the same numbers through printf.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/mesh/xfer.h"
#include "engine/plot/transfer_write.h"
#include "engine/plot/vtk_write.h"
#include "engine/reader/transfer_read.h"
#include "tests/support/linear_field.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/recording_mesh.h"

namespace {

// The tri6 mesh starts as a tri3 grid and is then raised; any other basis gives the tet4 mesh. The
// counts come from two triangles per square, 2 * 707 * 707, and six tetrahedra per cube, 6 * 55^3.
std::unique_ptr<recording_mesh> make(int basis) {
  meshes::startup_tables();
  auto m = std::make_unique<recording_mesh>(basis == tri6 ? tri3 : tet4);
  m->record = false;
  if (basis == tri6) {
    meshes::tri_grid(*m, 707, 707);  // 999698 cells
    meshes::raise(*m, tri6);
  } else {
    meshes::tet_grid(*m, 55, 55, 55);  // 998250 cells
  }
  return m;
}

// Builds each mesh at its first use and keeps it for the rest of the process, so the benchmarks
// share it and must leave it unchanged.
recording_mesh& shared(int basis) {
  static std::unique_ptr<recording_mesh> six, four;
  std::unique_ptr<recording_mesh>& m = basis == tri6 ? six : four;
  if (!m) m = make(basis);
  return *m;
}

std::string path(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// Takes the size of the file left by the last pass and multiplies it by the iterations, which
// holds because each pass handles the same data. The file must be closed by then, or buffered
// bytes would be missing from the size.
void report(benchmark::State& state, const std::string& file, int cells) {
  int64_t bytes = static_cast<int64_t>(std::filesystem::file_size(file));
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * cells, benchmark::Counter::kIsRate);
}

// Writes one field, u, and one material. The z name is added only in 3-D, so the coordinate names
// match the dimension of the mesh.
void write_transfer_file(coremesh& m, const std::string& file) {
  transfer_layout L;
  L.coordnames.append("x");
  L.coordnames.append("y");
  if (m.dim == 3) L.coordnames.append("z");
  L.names.append("u");
  L.materials = 1;
  FILE* f = std::fopen(file.c_str(), "w");
  linear_field_source source(m);
  transfer::write_transfer(f, L, m, source);
  std::fclose(f);
}

void BM_VtkExport(benchmark::State& state) {
  recording_mesh& m = shared(static_cast<int>(state.range(0)));
  std::string file = path("morvane_bench.vtk");
  vtk_layout L;
  L.names.append("u");
  L.materials = 1;
  for (auto _ : state) {
    FILE* f = std::fopen(file.c_str(), "w");
    // The source is made inside the loop, so its set-up counts towards the export time.
    linear_field_source source(m);
    vtkfile::write_vtk(f, L, m, source);
    std::fclose(f);
  }
  report(state, file, m.NCELLS);
}

void BM_TransferExport(benchmark::State& state) {
  recording_mesh& m = shared(static_cast<int>(state.range(0)));
  std::string file = path("morvane_bench.xfr");
  for (auto _ : state) write_transfer_file(m, file);
  report(state, file, m.NCELLS);
}

// Ignores the problem record, which is null in the read benchmark, and returns a new mesh for the
// reader to fill.
coremesh* stand_in(pderec*) { return new recording_mesh(0); }

void BM_TransferRead(benchmark::State& state) {
  recording_mesh& m = shared(static_cast<int>(state.range(0)));
  std::string file = path("morvane_bench_read.xfr");
  // The input file is written once before the loop, so only reading is timed.
  write_transfer_file(m, file);
  // Must be set before an xfer is constructed: the cast in the loop is valid only because the mesh
  // comes from this maker.
  xfer::set_mesh_maker(stand_in);
  for (auto _ : state) {
    xfer x(nullptr);
    mesh_transfer_rec rec;
    static_cast<recording_mesh*>(x.xmesh)->record = false;
    transfer::read_file(x, file.c_str(), textlocator{}, rec);
    benchmark::DoNotOptimize(x.xmesh->NCELLS);
  }
  report(state, file, m.NCELLS);
}

// For scale: the node coordinates and one value each through plain printf.
void BM_PrintfBaseline(benchmark::State& state) {
  recording_mesh& m = shared(static_cast<int>(state.range(0)));
  std::string file = path("morvane_bench.txt");
  for (auto _ : state) {
    FILE* f = std::fopen(file.c_str(), "w");
    for (int n = 1; n <= m.NODES; ++n)
      std::fprintf(f, "%.12g %.12g %.12g %.12g\n", m.POS[n].x, m.POS[n].y, m.POS[n].z, m.POS[n].x + m.POS[n].y);
    for (int c = 1; c <= m.NCELLS; ++c) {
      for (int k = 1; k <= m.nodes_per_cell; ++k) std::fprintf(f, " %d", m.NODIX(c, k));
      std::fputc('\n', f);
    }
    std::fclose(f);
  }
  report(state, file, m.NCELLS);
}

}  // namespace

// One iteration each, as a single pass already handles about a million cells. The first benchmark
// to use a basis also builds its mesh, before its timed loop starts.
BENCHMARK(BM_VtkExport)->Arg(tri6)->Arg(tet4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TransferExport)->Arg(tri6)->Arg(tet4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TransferRead)->Arg(tri6)->Arg(tet4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrintfBaseline)->Arg(tri6)->Arg(tet4)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
