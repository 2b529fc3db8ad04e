# The soldiers' arena for the peer engine, built through its physics server from the layout our
# peer_arena wrote (PEER_LAYOUT): a floor, the crates, per soldier a kinematic capsule, three kinematic
# hit-zone boxes and an 8 m detector area, all closing on the player at the centre, a shot every 0.7 s
# each and 500 bullets stepping by rays. One physics tick per main-loop iteration (--fixed-fps 60).
# Prints "soldiers N frames F us_per_frame X script_us Y shots S events E".
extends SceneTree

const FRAME = 1.0 / 60.0
const SPEED = 3.2
const STOP_AT = 3.0
const FIRE_EVERY = 0.7
const SOLDIER_LAYER = 1 << 8
const LEVEL_LAYER = 1
const DETECTOR_LAYER = 1 << 2
const ALL_LAYERS = 0x7FFFFFFF

var half = 0.0
var soldiers = [] # [body, zone0, zone1, zone2, area, position, fireIn]
var bullets = []  # [position, velocity]
var launches = []
var next_launch = 0
var warmup = 60
var frames = 600
var tick = 0
var t_start = 0
var script_us = 0
var shots = 0
var events = 0
var space
var state

func fail(msg):
	printerr("arena.gd: ", msg)
	quit(1)

func _initialize():
	var path = OS.get_environment("PEER_LAYOUT")
	if OS.get_environment("PEER_WARMUP") != "":
		warmup = int(OS.get_environment("PEER_WARMUP"))
	if OS.get_environment("PEER_FRAMES") != "":
		frames = int(OS.get_environment("PEER_FRAMES"))
	var f = File.new()
	if path == "" or f.open(path, File.READ) != OK:
		fail("cannot read the layout (PEER_LAYOUT=%s)" % path)
		return
	space = get_root().get_world().space
	var ps = PhysicsServer
	var crate = ps.shape_create(ps.SHAPE_BOX)
	ps.shape_set_data(crate, Vector3(0.6, 0.6, 0.6))
	var cap = ps.shape_create(ps.SHAPE_CAPSULE)
	# This engine's capsule lies along Z and its height leaves out the end caps.
	ps.shape_set_data(cap, {"radius": 0.4, "height": 1.8 - 2 * 0.4})
	var upright = Transform(Basis(Vector3(1, 0, 0), PI / 2), Vector3())
	var zone = ps.shape_create(ps.SHAPE_BOX)
	ps.shape_set_data(zone, Vector3(0.25, 0.3, 0.2))
	var sphere = ps.shape_create(ps.SHAPE_SPHERE)
	ps.shape_set_data(sphere, 8.0)
	while not f.eof_reached():
		var w = f.get_line().split(" ", false)
		if w.size() == 0:
			continue
		match w[0]:
			"half":
				half = float(w[1])
				var floor_shape = ps.shape_create(ps.SHAPE_BOX)
				ps.shape_set_data(floor_shape, Vector3(half + 20, 0.5, half + 20))
				static_box(floor_shape, Vector3(0, -0.5, 0))
			"crate":
				static_box(crate, Vector3(float(w[1]), float(w[2]), float(w[3])))
			"soldier":
				var p = Vector3(float(w[1]), float(w[2]), float(w[3]))
				var s = [kinematic(cap, upright, p)]
				for z in range(3):
					s.append(kinematic(zone, Transform(), p + zone_offset(z)))
				var a = ps.area_create()
				ps.area_set_space(a, space)
				ps.area_add_shape(a, sphere)
				ps.area_set_collision_layer(a, DETECTOR_LAYER)
				ps.area_set_collision_mask(a, ALL_LAYERS)
				ps.area_set_monitorable(a, true)
				ps.area_set_monitor_callback(a, self, "_on_overlap")
				ps.area_set_area_monitor_callback(a, self, "_on_overlap")
				ps.area_set_transform(a, Transform(Basis(), p))
				s.append(a)
				s.append(p)
				s.append(float(w[4]))
				soldiers.append(s)
			"launch":
				launches.append([Vector3(float(w[1]), float(w[2]), float(w[3])),
						Vector3(float(w[4]), float(w[5]), float(w[6]))])
	f.close()
	if soldiers.empty() or launches.size() <= 500:
		fail("layout %s has no soldiers or too few launches" % path)
		return
	for i in range(500):
		bullets.append([launches[i][0], launches[i][1]])
	next_launch = 500

func static_box(shape, at):
	var b = PhysicsServer.body_create(PhysicsServer.BODY_MODE_STATIC)
	PhysicsServer.body_set_space(b, space)
	PhysicsServer.body_add_shape(b, shape)
	PhysicsServer.body_set_collision_layer(b, LEVEL_LAYER)
	PhysicsServer.body_set_collision_mask(b, ALL_LAYERS)
	PhysicsServer.body_set_state(b, PhysicsServer.BODY_STATE_TRANSFORM, Transform(Basis(), at))
	return b

func kinematic(shape, xform, at):
	var b = PhysicsServer.body_create(PhysicsServer.BODY_MODE_KINEMATIC)
	PhysicsServer.body_set_space(b, space)
	PhysicsServer.body_add_shape(b, shape, xform)
	PhysicsServer.body_set_collision_layer(b, SOLDIER_LAYER)
	PhysicsServer.body_set_collision_mask(b, ALL_LAYERS)
	PhysicsServer.body_set_state(b, PhysicsServer.BODY_STATE_TRANSFORM, Transform(Basis(), at))
	return b

func zone_offset(z):
	return Vector3(0, 0.5 * (z - 1), 0)

func _on_overlap(status, rid, instance, shape, own_shape):
	events += 1

func _iteration(delta):
	if tick == warmup:
		t_start = OS.get_ticks_usec()
		script_us = 0
		shots = 0
		events = 0
	if tick == warmup + frames:
		var us = OS.get_ticks_usec() - t_start
		print("soldiers %d frames %d us_per_frame %.2f script_us %.2f shots %d events %d" % [
				soldiers.size(), frames, float(us) / frames, float(script_us) / frames, shots, events])
		quit(0)
		return true
	tick += 1
	var t0 = OS.get_ticks_usec()
	state = PhysicsServer.space_get_direct_state(space)
	var player = Vector3(0, 0.9, 0)
	for s in soldiers:
		var p = s[5]
		var to = player - p
		to.y = 0
		var dist = to.length()
		if dist > STOP_AT:
			p += to / dist * (SPEED * FRAME)
			s[5] = p
		PhysicsServer.body_set_state(s[0], PhysicsServer.BODY_STATE_TRANSFORM, Transform(Basis(), p))
		for z in range(3):
			PhysicsServer.body_set_state(s[1 + z], PhysicsServer.BODY_STATE_TRANSFORM,
					Transform(Basis(), p + zone_offset(z)))
		PhysicsServer.area_set_transform(s[4], Transform(Basis(), p))
		s[6] -= FRAME
		if s[6] <= 0:
			s[6] += FIRE_EVERY
			var from = p + Vector3(0, 0.5, 0)
			state.intersect_ray(from, from + (player - p).normalized() * 200, [s[0]], ALL_LAYERS)
			shots += 1
	for b in bullets:
		var to = b[0] + b[1] * FRAME
		var hit = state.intersect_ray(b[0], to, [], ALL_LAYERS)
		b[0] = to
		if not hit.empty() or abs(to.x) > half or abs(to.z) > half:
			var l = launches[next_launch]
			b[0] = l[0]
			b[1] = l[1]
			next_launch = next_launch + 1 if next_launch + 1 < launches.size() else 500
	script_us += OS.get_ticks_usec() - t0
	return false
