# Writes the two plate drawings of the DXF tests with the ezdxf package, as a CAD
# program would: plate2000.dxf (LWPOLYLINE, MTEXT, ELLIPSE) and plate12.dxf
# (POLYLINE, TEXT, ARC). Exit code 77 when ezdxf is not installed.
import math
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(77)

folder = sys.argv[1]
corner = math.tan(math.pi / 8)  # a quarter circle
outline = [(1, 0, 0), (9, 0, corner), (10, 1, 0), (10, 5, corner), (9, 6, 0), (1, 6, corner), (0, 5, 0),
           (0, 1, corner)]
above = ["TITLE 'Plate with a hole'", "VARIABLES", "  u", "EQUATIONS", "  div(grad(u))=0"]
below = ["PLOTS", "  contour(u)"]


def plate(version, layers):
    doc = ezdxf.new(version)
    if "Defpoints" in doc.layers:
        doc.layers.remove("Defpoints")
    for name in layers:
        doc.layers.new(name)
    msp = doc.modelspace()
    msp.add_circle((5, 3), 1, dxfattribs={"layer": "HOLE"})
    msp.add_text("VALUE(u)=0", dxfattribs={"layer": "PLATE", "height": 0.3, "insert": (5, 0.2)})
    msp.add_text("NATURAL(u)=1", dxfattribs={"layer": "HOLE", "height": 0.3, "insert": (5, 4.2)})
    for k, line in enumerate(below):
        msp.add_text(line, dxfattribs={"height": 0.5, "insert": (0, -3 - k)})
    return doc, msp


doc, msp = plate("R2000", ["PLATE", "HOLE", "E"])
msp.add_lwpolyline(outline, format="xyb", close=True, dxfattribs={"layer": "PLATE"})
msp.add_mtext("\\P".join(above), dxfattribs={"char_height": 0.5, "insert": (0, 20)})
msp.add_ellipse((25, 2), major_axis=(0, 3), ratio=0.5, start_param=0, end_param=math.pi, dxfattribs={"layer": "E"})
msp.add_line((25, -1), (25, 5), dxfattribs={"layer": "E"})
doc.saveas(folder + "/plate2000.dxf")

doc, msp = plate("R12", ["PLATE", "HOLE", "A"])
polyline = msp.add_polyline2d([(x, y) for x, y, _ in outline], close=True, dxfattribs={"layer": "PLATE"})
for vertex, (_, _, bulge) in zip(polyline.vertices, outline):
    vertex.dxf.bulge = bulge
for k, line in enumerate(above):
    msp.add_text(line, dxfattribs={"height": 0.5, "insert": (0, 20 - k)})
msp.add_line((20, 2), (24, 2), dxfattribs={"layer": "A"})
msp.add_arc((24, 1), 1, -90, 90, dxfattribs={"layer": "A"})
msp.add_line((20, 0), (24, 0), dxfattribs={"layer": "A"})
msp.add_arc((20, 1), 1, 90, 270, dxfattribs={"layer": "A"})
doc.saveas(folder + "/plate12.dxf")

# An L-shaped plate as ezdxf draws it by default: its lines on a layer that the
# LAYER table never declares, the hole on a declared one, and the table's own
# Defpoints layer left in place.
doc = ezdxf.new("R12")
doc.layers.new("HOLE")
msp = doc.modelspace()
corners = [(0, 0), (2, 0), (2, 1), (1, 1), (1, 2), (0, 2)]
for a, b in zip(corners, corners[1:] + corners[:1]):
    msp.add_line(a, b, dxfattribs={"layer": "PLATE"})
msp.add_circle((0.5, 0.5), 0.25, dxfattribs={"layer": "HOLE"})
doc.saveas(folder + "/undeclared.dxf")
