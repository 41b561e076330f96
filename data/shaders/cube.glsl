// Shows "_CubeStatic" on the inside of a cube: each point looks the cube texture up along its
// direction from the cube's centre. Only the far side is drawn (front faces culled), so a camera
// outside the cube, drawing into a target without a depth buffer, sees the face behind it.
#pragma cull front
#pragma property _CubeStatic cube black

uniform mat4 dw_Model, dw_View, dw_Proj;

#ifdef VERTEX
in vec3 in_Position;
out vec3 v_dir;
void main() {
  v_dir = in_Position;
  gl_Position = dw_Proj * dw_View * dw_Model * vec4(in_Position, 1.0);
}
#endif

#ifdef FRAGMENT
uniform samplerCube _CubeStatic;
in vec3 v_dir;
out vec4 fragColor;
void main() { fragColor = texture(_CubeStatic, normalize(v_dir)); }
#endif
