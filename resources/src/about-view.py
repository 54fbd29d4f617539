#!/usr/bin/env python3
"""Draws the About picture: the chassis seen from above at an angle.

Builds the car from simple solids (plate, wheels, shafts, pulleys, belts,
engine, gearbox, tank, radio box), projects them with a perspective camera,
shades each face in grey and paints the faces far to near.  Writes SVG on
stdout; make-pictures.sh turns it into the greyscale JPEG.

Only the standard library is used.  Coordinates: x to the car's right,
y forward, z up; one unit is roughly a fifth of a millimetre.
"""

import math
import sys

WIDTH, HEIGHT = 350, 260
# The labels sit over the top-right corner; nothing may be drawn there.
# Kept clear with a margin of whole 8 x 8 blocks so JPEG ringing cannot
# reach the white behind the labels (x >= 140, y <= 56).
KEEP_OUT_X, KEEP_OUT_Y = 128, 72

def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    length = math.sqrt(dot(a, a))
    return (a[0] / length, a[1] / length, a[2] / length)


def normal(points):
    # Newell's method, robust for the many-sided caps.
    nx = ny = nz = 0.0
    n = len(points)
    for i in range(n):
        a, b = points[i], points[(i + 1) % n]
        nx += (a[1] - b[1]) * (a[2] + b[2])
        ny += (a[2] - b[2]) * (a[0] + b[0])
        nz += (a[0] - b[0]) * (a[1] + b[1])
    return norm((nx, ny, nz))


faces = []  # (layer, points3d, grey albedo, two_sided, outline)
# Faces are painted layer by layer, far to near within a layer.  The plate
# is one big face whose mean depth says nothing about what lies on it, so
# it gets a layer of its own underneath everything mounted on it.
layer = 1


def add(points, albedo, two_sided=False, outline=False):
    faces.append((layer, points, albedo, two_sided, outline))


def add_outward(points, albedo, inside, outline=False):
    """Adds a face of a convex solid, wound so its normal points away from inside."""
    n = normal(points)
    centre = tuple(sum(p[i] for p in points) / len(points) for i in range(3))
    if dot(n, sub(centre, inside)) < 0:
        points = list(reversed(points))
    add(points, albedo, outline=outline)


def prism(poly, z0, z1, albedo, top_albedo=None):
    """Vertical extrusion of a counter-clockwise polygon in the xy plane."""
    top = [(x, y, z1) for x, y in poly]
    add(top, albedo if top_albedo is None else top_albedo, outline=True)
    add([(x, y, z0) for x, y in reversed(poly)], albedo)
    n = len(poly)
    for i in range(n):
        (xa, ya), (xb, yb) = poly[i], poly[(i + 1) % n]
        add([(xa, ya, z0), (xb, yb, z0), (xb, yb, z1), (xa, ya, z1)], albedo * 0.9)


def box(x0, x1, y0, y1, z0, z1, albedo, top_albedo=None):
    prism([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], z0, z1, albedo, top_albedo)


def rounded_rect(x0, x1, y0, y1, r, steps=4):
    pts = []
    corners = [(x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180)]
    for cx, cy, a0 in corners:
        for k in range(steps + 1):
            a = math.radians(a0 + 90 * k / steps)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def cylinder(centre, axis, radius, length, albedo, segments=28, cap_albedo=None, stripes=None):
    """Cylinder along axis 'x', 'y' or 'z' centred at centre."""
    cx, cy, cz = centre

    def point(angle, offset):
        c, s = radius * math.cos(angle), radius * math.sin(angle)
        if axis == 'x':
            return (cx + offset, cy + c, cz + s)
        if axis == 'y':
            return (cx + c, cy + offset, cz + s)
        return (cx + c, cy + s, cz + offset)

    h = length / 2
    angles = [2 * math.pi * k / segments for k in range(segments)]
    for k in range(segments):
        a, b = angles[k], angles[(k + 1) % segments]
        shade = albedo
        if stripes and k % 2:
            shade = albedo * stripes
        add_outward([point(a, -h), point(a, h), point(b, h), point(b, -h)], shade, centre)
    cap = albedo if cap_albedo is None else cap_albedo
    add_outward([point(a, h) for a in angles], cap, centre, outline=True)
    add_outward([point(a, -h) for a in angles], cap, centre, outline=True)


def belt(x, ya, yb, z, radius, width, albedo, segments=16):
    """A belt loop in the yz plane round two pulleys at ya > yb."""
    path = []
    for k in range(segments + 1):  # over the front pulley, top to bottom
        a = math.pi / 2 - math.pi * k / segments
        path.append((ya + radius * math.cos(a), z + radius * math.sin(a)))
    for k in range(segments + 1):  # under the rear pulley
        a = -math.pi / 2 - math.pi * k / segments
        path.append((yb + radius * math.cos(a), z + radius * math.sin(a)))
    n = len(path)
    for i in range(n):
        (y0, z0), (y1, z1) = path[i], path[(i + 1) % n]
        add([(x - width / 2, y0, z0), (x + width / 2, y0, z0), (x + width / 2, y1, z1), (x - width / 2, y1, z1)],
            albedo, two_sided=True)


# ---- the car -------------------------------------------------------------

PLATE = [(-107, -243), (107, -243), (127, -225), (127, -163), (163, -145), (163, 137), (127, 157),
         (127, 223), (107, 243), (-107, 243), (-127, 223), (-127, 157), (-163, 137), (-163, -145),
         (-127, -163), (-127, -225)]
layer = 0
prism(PLATE, 10, 16, 0.36, top_albedo=0.46)
layer = 1

# Wheels: black tyres with tread stripes and light rims.
WHEEL_R, WHEEL_W, TRACK = 39, 36, 154
for y in (199, -197):
    for side in (-1, 1):
        x = side * TRACK
        cylinder((x, y, WHEEL_R), 'x', WHEEL_R, WHEEL_W, 0.16, segments=36, cap_albedo=0.12, stripes=0.7)
        cylinder((x + side * (WHEEL_W / 2 + 0.5), y, WHEEL_R), 'x', 24, 1, 0.85, segments=24, cap_albedo=0.86)
        cylinder((x + side * (WHEEL_W / 2 + 1.5), y, WHEEL_R), 'x', 6, 2, 0.5, segments=12, cap_albedo=0.45)
    # axle and drive shafts
    cylinder((0, y, 30), 'x', 3, 2 * TRACK - WHEEL_W, 0.7, segments=10)
    for x in (-45, 45):
        box(x - 6, x + 6, y - 10, y + 10, 15, 40, 0.8)

# Pulleys on their shafts (transverse), belts round them.
PULLEY_R = 17
SHAFT_Z = 34
for x, y in ((0, 199), (0, 75), (-108, 75), (-108, -123), (0, -123), (0, -197)):
    cylinder((x, y, SHAFT_Z), 'x', PULLEY_R + 2, 1.5, 0.82, cap_albedo=0.85)
    cylinder((x, y, SHAFT_Z), 'x', PULLEY_R, 10, 0.62, cap_albedo=0.66, stripes=0.8)
cylinder((-50, 75, SHAFT_Z), 'x', 3, 150, 0.7, segments=10)
cylinder((35, -123, SHAFT_Z), 'x', 3, 300, 0.7, segments=10)
for x, y in ((-55, 75), (40, 75), (-55, -123), (40, -123)):
    box(x - 6, x + 6, y - 10, y + 10, 15, 40, 0.8)
belt(0, 199, 75, SHAFT_Z, PULLEY_R + 1, 10, 0.12)
belt(-108, 75, -123, SHAFT_Z, PULLEY_R + 1, 10, 0.12)
belt(0, -123, -197, SHAFT_Z, PULLEY_R + 1, 10, 0.12)

# Engine: crankcase, finned head, glow plug; flywheel and the two-speed gears.
box(92, 168, -80, -10, 15, 48, 0.55, top_albedo=0.6)
for k in range(7):
    r = 30 if k % 2 == 0 else 24
    cylinder((130, -45, 50 + 4 * k), 'z', r, 4, 0.78, segments=32, cap_albedo=0.82)
cylinder((130, -45, 80), 'z', 6, 6, 0.9, segments=12, cap_albedo=0.95)
box(70, 92, -55, -32, 20, 42, 0.75)  # carburettor
cylinder((130, -93, 30), 'x', 17, 6, 0.7, cap_albedo=0.72)  # flywheel
for x in (112, 148):
    cylinder((x, -93, 30), 'x', 11, 12, 0.62, cap_albedo=0.7)  # clutch bells
    cylinder((x, -123, 30), 'x', 20, 7, 0.9, segments=40, cap_albedo=0.92, stripes=0.85)  # spur gears

# Fuel tank with filler cap, servo, radio box and receiver pack.
prism(rounded_rect(48, 152, 47, 133, 12), 15, 46, 0.86, top_albedo=0.92)
cylinder((128, 113, 50), 'z', 11, 8, 0.5, cap_albedo=0.55)
box(45, 107, 139, 165, 15, 38, 0.2, top_albedo=0.24)
prism(rounded_rect(-75, -27, -85, 39, 6), 15, 40, 0.2, top_albedo=0.26)
prism(rounded_rect(-15, 25, -77, 27, 6), 15, 34, 0.42, top_albedo=0.48)
cylinder((-33, 30, 60), 'z', 1.6, 50, 0.3, segments=8)  # antenna tube
# Front bumper.
box(-95, 95, 243, 256, 6, 22, 0.2, top_albedo=0.24)

# ---- camera and painting -------------------------------------------------

YAW = math.radians(65)     # from the front right, engine side near
PITCH = math.radians(48)   # above the horizon
DISTANCE = 1300
TARGET = (0, 0, 20)
FOCAL = 1.0

eye = (TARGET[0] + DISTANCE * math.cos(PITCH) * math.sin(YAW),
       TARGET[1] + DISTANCE * math.cos(PITCH) * math.cos(YAW),
       TARGET[2] + DISTANCE * math.sin(PITCH))


forward = norm(sub(TARGET, eye))
right = norm(cross(forward, (0, 0, 1)))
up = cross(right, forward)
LIGHT = norm((-0.4, 0.5, 1.0))


def project(p):
    d = sub(p, eye)
    depth = dot(d, forward)
    return (FOCAL * dot(d, right) / depth, -FOCAL * dot(d, up) / depth, depth)


drawn = []
for face_layer, points, albedo, two_sided, outline in faces:
    n = normal(points)
    centre = tuple(sum(p[i] for p in points) / len(points) for i in range(3))
    facing = dot(n, sub(eye, centre))
    if facing <= 0:
        if not two_sided:
            continue
        n = (-n[0], -n[1], -n[2])
    light = 0.45 + 0.55 * max(0.0, dot(n, LIGHT))
    grey = max(0.0, min(1.0, albedo * light))
    projected = [project(p) for p in points]
    depth = sum(p[2] for p in projected) / len(projected)
    drawn.append(((face_layer, -depth), [(p[0], p[1]) for p in projected], grey, outline))

# Fit the picture as large as it goes into the visible part, left of and
# below the labels' corner.
MARGIN = 6
VISIBLE_W, VISIBLE_H = 344, 248
points2d = [pt for _, pts, _, _ in drawn for pt in pts]
min_x = min(x for x, _ in points2d)
min_y = min(y for _, y in points2d)
max_x = max(x for x, _ in points2d)
max_y = max(y for _, y in points2d)


def placement(scale):
    """Offsets that fit the drawing at this scale, or None."""
    free_x = VISIBLE_W - 2 * MARGIN - (max_x - min_x) * scale
    free_y = VISIBLE_H - 2 * MARGIN - (max_y - min_y) * scale
    if free_x < 0 or free_y < 0:
        return None
    # Try positions from bottom-left outwards; keep the one most centred.
    best = None
    for i in range(21):
        for j in range(21):
            ox = MARGIN - min_x * scale + free_x * i / 20
            oy = MARGIN - min_y * scale + free_y * j / 20
            if any(x * scale + ox >= KEEP_OUT_X and y * scale + oy <= KEEP_OUT_Y for x, y in points2d):
                continue
            badness = abs(i - 10) + abs(j - 10)
            if best is None or badness < best[0]:
                best = (badness, ox, oy)
    return None if best is None else best[1:]


low, high = 0.0, 1e6
for _ in range(40):
    mid = (low + high) / 2
    if placement(mid) is None:
        high = mid
    else:
        low = mid
scale = low
offset_x, offset_y = placement(scale)


def to_screen(pt):
    return (pt[0] * scale + offset_x, pt[1] * scale + offset_y)


drawn.sort(key=lambda d: d[0])

out = sys.stdout
out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
out.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
          f'viewBox="0 0 {WIDTH} {HEIGHT}">\n')
out.write(f'<rect width="{WIDTH}" height="{HEIGHT}" fill="#ffffff"/>\n')
# A soft ground shadow under the car.
shadow = [project((x, y, 0)) for x, y in PLATE]
shadow_pts = ' '.join(f'{to_screen(p)[0]:.2f},{to_screen(p)[1]:.2f}' for p in shadow)
out.write(f'<polygon points="{shadow_pts}" fill="#e4e4e4" stroke="#e4e4e4" stroke-width="8" '
          f'stroke-linejoin="round"/>\n')
for _, pts, grey, outline in drawn:
    level = round(grey * 255)
    colour = f'#{level:02x}{level:02x}{level:02x}'
    edge = colour
    if outline:
        dark = round(level * 0.6)
        edge = f'#{dark:02x}{dark:02x}{dark:02x}'
    coords = ' '.join(f'{to_screen(p)[0]:.2f},{to_screen(p)[1]:.2f}' for p in pts)
    out.write(f'<polygon points="{coords}" fill="{colour}" stroke="{edge}" stroke-width="0.35" '
              f'stroke-linejoin="round"/>\n')
out.write('</svg>\n')
