"""Reads a binary glTF's animation without any glTF library and checks that it loops:
every channel's last key equals its first within a ten-thousandth of the scene's size
(rotations within 2e-4 of a unit quaternion, either sign). Prints the length found.

usage: python3 export_loop.py FILE.glb EXPECTED_SECONDS"""
import sys

from glb_reader import read_glb


def main():
    path, expected = sys.argv[1], float(sys.argv[2])
    gltf, floats = read_glb(path)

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
