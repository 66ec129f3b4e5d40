"""Reads the four-bar example's export without any glTF library and checks its coupler's
trace against the four-bar's own geometry, solved here from the example's numbers:
  - exactly one node holds lines: a mesh of one LINE_STRIP primitive (mode 3), a child of
    the linkage's node, placed at the linkage's frame (no placement of its own);
  - its points, in order, are the coupler point's places at the file's sample times
    (crank at 90 degrees a second), the latest CAPACITY of them, at one height, to 1e-6;
  - its material is unlit (KHR_materials_unlit, listed as used) and its base colour is
    the window's colour RED,GREEN,BLUE turned into linear light;
  - no node named as a trace is left without a mesh.

usage: python3 export_trace.py FILE.glb CAPACITY RED,GREEN,BLUE"""
import math
import sys

from glb_reader import read_glb

# The example's four-bar: frame pivots a and d, the crank's tip b, the rocker's tip c and
# the coupler's point, as they lie at the start.
A, D = (0.0, 0.0), (4.0, 0.0)
B0, C0, TIP0 = (1.5, 0.0), (3.2, 2.5), (3.5, 4.5)
RATE = 90.0  # degrees a second


def coupler_path(times):
    """The coupler point at each time: b on the crank's circle, c where the coupler's
    and the rocker's circles meet (on the branch it was on), the point rigid with b, c."""
    crank = math.dist(A, B0)
    coupler, rocker = math.dist(B0, C0), math.dist(D, C0)
    # The point in the coupler's own frame: along b->c and across it.
    ex = ((C0[0] - B0[0]) / coupler, (C0[1] - B0[1]) / coupler)
    rel = (TIP0[0] - B0[0], TIP0[1] - B0[1])
    along, across = rel[0] * ex[0] + rel[1] * ex[1], -rel[0] * ex[1] + rel[1] * ex[0]
    c, out = C0, []
    for t in times:
        angle = math.radians(RATE * t)
        b = (A[0] + crank * math.cos(angle), A[1] + crank * math.sin(angle))
        gap = math.dist(b, D)
        x = (coupler ** 2 - rocker ** 2 + gap ** 2) / (2 * gap)
        h = math.sqrt(max(coupler ** 2 - x ** 2, 0.0))
        u = ((D[0] - b[0]) / gap, (D[1] - b[1]) / gap)
        foot = (b[0] + x * u[0], b[1] + x * u[1])
        both = [(foot[0] - h * u[1], foot[1] + h * u[0]), (foot[0] + h * u[1], foot[1] - h * u[0])]
        c = min(both, key=lambda p: math.dist(p, c))
        e = ((c[0] - b[0]) / coupler, (c[1] - b[1]) / coupler)
        out.append((b[0] + along * e[0] - across * e[1], b[1] + along * e[1] + across * e[0]))
    return out


def linear_from_srgb(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def main():
    path, capacity = sys.argv[1], int(sys.argv[2])
    window_colour = [float(v) for v in sys.argv[3].split(',')]
    gltf, floats = read_glb(path)

    nodes = gltf['nodes']
    lines = []
    for index, node in enumerate(nodes):
        if 'mesh' not in node:
            assert 'JointTrace' not in node.get('name', ''), f'node {node["name"]} has no mesh'
            continue
        for primitive in gltf['meshes'][node['mesh']]['primitives']:
            if primitive.get('mode', 4) != 4:
                lines.append((index, primitive))
    assert len(lines) == 1, f'{len(lines)} nodes of lines, not 1'
    index, strip = lines[0]
    node = nodes[index]
    assert strip.get('mode') == 3, f'mode {strip.get("mode")}, not a line strip (3)'
    assert 'JointTrace' in node.get('name', ''), f'the strip\'s node is named {node.get("name")}'
    parent = [n for n in nodes if index in n.get('children', [])]
    assert len(parent) == 1 and parent[0].get('name') == 'four-bar', 'not a child of the four-bar'
    assert node.get('translation', [0, 0, 0]) == [0, 0, 0], 'the strip is moved off its frame'
    assert node.get('rotation', [0, 0, 0, 1]) == [0, 0, 0, 1], 'the strip is turned off its frame'
    assert node.get('scale', [1, 1, 1]) == [1, 1, 1], 'the strip is scaled'

    (animation,) = gltf['animations']
    times = [t[0] for t in floats(animation['samplers'][0]['input'])]
    expected = coupler_path(times)[-capacity:]
    points = floats(strip['attributes']['POSITION'])
    assert len(points) == len(expected), f'{len(points)} points, not {len(expected)}'
    worst = max(max(abs(p[0] - e[0]), abs(p[1] - e[1])) for p, e in zip(points, expected))
    heights = {p[2] for p in points}
    assert len(heights) == 1 and 0 < min(heights) < 1, f'the strip is not at one height: {heights}'
    print(f'{len(points)} points of {len(times)} samples, farthest {worst:.2e} from the '
          f'four-bar\'s own, at height {min(heights):.3f}')
    assert worst <= 1e-6, 'the strip is not the coupler point\'s path'

    material = gltf['materials'][strip['material']]
    assert 'KHR_materials_unlit' in material.get('extensions', {}), 'the strip is lit'
    assert 'KHR_materials_unlit' in gltf.get('extensionsUsed', []), 'unlit is not listed as used'
    colour = material['pbrMetallicRoughness']['baseColorFactor']
    want = [linear_from_srgb(c) for c in window_colour] + [1.0]
    off = max(abs(a - b) for a, b in zip(colour, want))
    print(f'colour {colour}, {off:.1e} from the window\'s {window_colour} in linear light')
    assert off <= 1e-6, 'the strip is not in the trace\'s colour'


if __name__ == '__main__':
    try:
        main()
    except AssertionError as e:
        print(f'FAIL: {e}')
        sys.exit(1)
