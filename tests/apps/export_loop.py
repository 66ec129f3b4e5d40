"""Reads a binary glTF's animation without any glTF library and checks that it loops:
every channel's last key equals its first within a ten-thousandth of the scene's size
(rotations within 2e-4 of a unit quaternion, either sign). Prints the length found.

usage: python3 export_loop.py FILE.glb EXPECTED_SECONDS"""
import json
import struct
import sys


def main():
    path, expected = sys.argv[1], float(sys.argv[2])
    data = open(path, 'rb').read()
    magic, _, _ = struct.unpack_from('<4sII', data, 0)
    assert magic == b'glTF', 'not a binary glTF'
    length, kind = struct.unpack_from('<I4s', data, 12)
    gltf = json.loads(data[20:20 + length])
    offset = 20 + length
    binary = data[offset + 8:offset + 8 + struct.unpack_from('<I', data, offset)[0]]

    def floats(accessor_index):
        a = gltf['accessors'][accessor_index]
        view = gltf['bufferViews'][a['bufferView']]
        width = {'SCALAR': 1, 'VEC3': 3, 'VEC4': 4}[a['type']]
        start = view.get('byteOffset', 0) + a.get('byteOffset', 0)
        values = struct.unpack_from('<%df' % (a['count'] * width), binary, start)
        return [values[i:i + width] for i in range(0, len(values), width)]

    size = max(abs(c) for node in gltf['nodes'] for c in node.get('translation', [0])) or 1
    (animation,) = gltf['animations']
    ends = set()
    worst = 0.0
    for channel in animation['channels']:
        sampler = animation['samplers'][channel['sampler']]
        times = floats(sampler['input'])
        ends.add(times[-1][0])
        keys = floats(sampler['output'])
        first, last = keys[0], keys[-1]
        if channel['target']['path'] == 'rotation':
            gap = min(max(abs(a - b) for a, b in zip(first, last)),
                      max(abs(a + b) for a, b in zip(first, last)))
            worst = max(worst, gap)
            assert gap <= 2e-4, f'rotation of node {channel["target"]["node"]} jumps by {gap}'
        else:
            gap = max(abs(a - b) for a, b in zip(first, last))
            worst = max(worst, gap / size)
            assert gap <= 1e-4 * size, f'{channel["target"]["path"]} of node {channel["target"]["node"]} jumps by {gap}'
    assert len(ends) == 1, f'channels end at different times: {ends}'
    end = ends.pop()
    assert abs(end - expected) < 1e-4, f'the animation lasts {end} s, not {expected} s'
    print(f'ok: {path} loops after {end:g} s; largest gap between its first and last keys {worst:.2g}')


try:
    main()
except AssertionError as failure:
    print(f'FAIL: {failure}')
    sys.exit(1)
