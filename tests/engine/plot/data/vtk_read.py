# Reads a VTK legacy file with VTK's own reader and prints what the tests compare:
# point and cell counts, cell types, the points of each cell, the point-data arrays,
# and VTK's integration of the domain measure and of every array.
import sys
import vtk

reader = vtk.vtkUnstructuredGridReader()
reader.SetFileName(sys.argv[1])
reader.ReadAllScalarsOn()
reader.Update()
grid = reader.GetOutput()
print("points", grid.GetNumberOfPoints())
print("cells", grid.GetNumberOfCells())
print("types", " ".join(str(grid.GetCellType(i)) for i in range(grid.GetNumberOfCells())))
for i in range(grid.GetNumberOfCells()):
    ids = grid.GetCell(i).GetPointIds()
    print("cell", " ".join(str(ids.GetId(k)) for k in range(ids.GetNumberOfIds())))
data = grid.GetPointData()
for a in range(data.GetNumberOfArrays()):
    print("array", data.GetArrayName(a).replace(" ", "_"), data.GetArray(a).GetNumberOfTuples())
integrate = vtk.vtkIntegrateAttributes()
integrate.SetInputData(grid)
integrate.Update()
out = integrate.GetOutput()
for name in ("Length", "Area", "Volume"):
    arr = out.GetCellData().GetArray(name)
    if arr is not None:
        print("measure", repr(arr.GetValue(0)))
for a in range(out.GetPointData().GetNumberOfArrays()):
    arr = out.GetPointData().GetArray(a)
    print("integral", arr.GetName().replace(" ", "_"), repr(arr.GetValue(0)))
